#pragma once
// The user profile in the Windows registry, laid out as the Windows class library
// does it: HKEY_CURRENT_USER\Software\<company key>\<application>\<section>, integers
// as REG_DWORD and texts as REG_SZ values. Windows build only.

#include <string>

#include "profile_store.h"

class RegistryProfileStore : public ProfileStore {
  public:
    RegistryProfileStore(std::string companyKey, std::string application);

    int GetProfileInt(const char* section, const char* key, int defaultValue) override;
    std::string GetProfileString(const char* section, const char* key,
                                 const char* defaultValue) override;
    bool WriteProfileInt(const char* section, const char* key, int value) override;
    bool WriteProfileString(const char* section, const char* key, const char* value) override;

    // Deletes the application's key with all its sections (and the company key when
    // nothing else is left under it); true when nothing of it remains.
    bool DeleteApplicationKey();
    // "Software\<company key>\<application>"
    const std::string& ApplicationPath() const { return m_applicationPath; }

  private:
    std::string SectionPath(const char* section) const;

    std::string m_companyPath;
    std::string m_applicationPath;
};
