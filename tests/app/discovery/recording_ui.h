#pragma once
// A DiscoveryUi that records what the user would see and answers boxes from a script.

#include <deque>
#include <functional>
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

    std::vector<std::string> statuses;
    std::vector<ShownBox> boxes;
    std::vector<int> pauses;
    std::deque<BoxAnswer> answers;
    std::function<void()> onBox;  // runs while a box is "open"
};
