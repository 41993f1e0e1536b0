#pragma once
// A DiscoveryUi that records what the user would see and answers boxes from a script.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "discovery_ui.h"

struct ShownBox {
    std::string text;
    BoxKind kind;
};

class RecordingUi : public DiscoveryUi {
  public:
    void SetSplashStatus(const std::string& text) override { statuses.push_back(text); }
    BoxAnswer ShowMessage(const std::string& text, BoxKind kind) override {
        boxes.push_back({text, kind});
        if (onBox) onBox();
        if (answers.empty()) return BoxAnswer::Ok;
        BoxAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void Pause(int milliseconds) override { pauses.push_back(milliseconds); }

    // The firmware-update dialog of an open: "made", "asked", "shown" and "gone" go to
    // onFirmware; its check answers firmwareUpdateNeeded.
    class Offer : public FirmwareUpdateOffer {
      public:
        explicit Offer(RecordingUi& ui) : m_ui(ui) { m_ui.Firmware("made"); }
        ~Offer() override { m_ui.Firmware("gone"); }
        int IsUpdateNeeded() override {
            m_ui.Firmware("asked");
            return m_ui.firmwareUpdateNeeded;
        }
        void ShowDialog() override { m_ui.Firmware("shown"); }

      private:
        RecordingUi& m_ui;
    };
    std::unique_ptr<FirmwareUpdateOffer> MakeFirmwareUpdateOffer() override {
        return std::make_unique<Offer>(*this);
    }
    void Firmware(const std::string& what) {
        if (onFirmware) onFirmware(what);
    }

    std::vector<std::string> statuses;
    std::vector<ShownBox> boxes;
    std::vector<int> pauses;
    std::deque<BoxAnswer> answers;
    std::function<void()> onBox;  // runs while a box is "open"
    int firmwareUpdateNeeded = 0;
    std::function<void(const std::string&)> onFirmware;
};
