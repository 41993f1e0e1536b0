#pragma once
// CSplashWnd: the borderless start-up picture with a status line and a version line.
//
// The window lives on the splash thread (CSplashThread). Its texts are set from the
// main thread by SetStatusText and SetVersionText, which hand the text to the splash
// thread with a synchronous message: the texts are only ever written and painted on
// the splash thread.

#include <atomic>
#include <string>

#include "framework.h"

class CSplashWnd : public CWnd {
  public:
    CSplashWnd() = default;
    ~CSplashWnd() override;

    // Picture source; set before Create.
    void SetBitmapId(UINT resourceId);
    void SetBitmapFile(const std::string& path);

    // Any thread: when the window exists, store the text and repaint at once, return 1;
    // otherwise return 0.
    int SetVersionText(const std::string& text);
    int SetStatusText(const std::string& text);
    // Any thread: the texts as the window holds them ("" without a window).
    std::string GetVersionText() const;
    std::string GetStatusText() const;

    // On the splash thread: loads the picture, creates the owner and the window.
    BOOL Create();
    // After this, a close request destroys the window; before it, close requests are ignored.
    void AllowClose() { m_closingAllowed = 1; }
    // The window handle, readable from any thread (null before creation and after destruction).
    HWND Window() const { return m_window.load(); }
    int PictureWidth() const { return m_width; }
    int PictureHeight() const { return m_height; }

    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PostNcDestroy() override;

  protected:
    int OnCreate(CREATESTRUCTA& cs) override;
    void OnPaint() override;
    void OnClose() override;
    void OnDestroy() override;
    void OnPayload(UINT id, CPayload& payload) override;

  private:
    void LoadPicture();
    void CreatePalette();
    void RealizePalette();
    int SendText(UINT which, const std::string& text);
    std::string ReadText(UINT which) const;

    CBitmap m_bitmap;
    int m_width = 0;
    int m_height = 0;
    CPalette m_palette;
    CWnd m_owner;  // invisible; owns the splash so that it has no task-bar button
    std::string m_statusText;
    std::string m_versionText;
    int m_fromFile = 0;
    std::string m_path;
    UINT m_resourceId = 0;
    std::atomic<int> m_closingAllowed{0};
    std::atomic<HWND> m_window{nullptr};
};
