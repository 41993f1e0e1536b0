#pragma once
// The wait cursor while a service dialog works on the user-interface thread; the
// previous cursor comes back at the end of the scope.

#include <windows.h>

class ServiceWaitCursor {
  public:
    ServiceWaitCursor() : m_previous(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~ServiceWaitCursor() { ::SetCursor(m_previous); }
    ServiceWaitCursor(const ServiceWaitCursor&) = delete;
    ServiceWaitCursor& operator=(const ServiceWaitCursor&) = delete;

  private:
    HCURSOR m_previous;
};
