#pragma once
// Answers every message box of this process on a thread of its own, with its first
// button (OK when it reports none), and keeps their texts for the test to read.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui_harness.h"

class BoxAnswerer {
  public:
    BoxAnswerer()
        : m_thread([this] {
              while (!m_stop) {
                  gui::MessageBoxSeen box = gui::WaitForMessageBox(50, ::GetCurrentProcessId());
                  if (!box.window) continue;
                  {
                      std::lock_guard<std::mutex> lock(m_lock);
                      m_texts.push_back(box.text);
                  }
                  gui::AnswerMessageBox(box, box.buttons.empty() ? IDOK : box.buttons[0]);
              }
          }) {}
    ~BoxAnswerer() {
        m_stop = true;
        m_thread.join();
    }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::move(m_texts);
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_texts.size();
    }

  private:
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<std::string> m_texts;
    std::thread m_thread;
};
