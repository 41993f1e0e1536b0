/*
 * Implements ProfileStore on HKEY_CURRENT_USER through the ANSI registry functions. Each call
 * opens or creates its section's key through RegKey, which closes the key when the call returns,
 * so no key stays open between calls. Reads return the default on any failure or type mismatch,
 * and writes create the keys they need.
 */
#include <windows.h>

#include <vector>

#include "registry_profile_store.h"

namespace {

// An open registry key, closed on every path.
class RegKey {
  public:
    RegKey() = default;
    ~RegKey() {
        if (m_key != nullptr) RegCloseKey(m_key);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    bool Open(const std::string& path) {
        // The key is opened read-only, and the open fails when the key is missing, so getters fall
        // back to their defaults.
        return RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &m_key) == ERROR_SUCCESS;
    }
    bool Create(const std::string& path) {
        // This also opens a key that already exists, so writes work the first time and every time
        // after.
        return RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_WRITE | KEY_READ, nullptr, &m_key, nullptr) == ERROR_SUCCESS;
    }
    HKEY get() const { return m_key; }

  private:
    HKEY m_key = nullptr;
};

}  // namespace

RegistryProfileStore::RegistryProfileStore(std::string companyKey, std::string application)
    : m_companyPath("Software\\" + companyKey),
      m_applicationPath(m_companyPath + "\\" + application) {}

std::string RegistryProfileStore::SectionPath(const char* section) const {
    // A null section gives the application path followed by a lone backslash.
    return m_applicationPath + "\\" + (section ? section : "");
}

int RegistryProfileStore::GetProfileInt(const char* section, const char* key, int defaultValue) {
    RegKey k;
    if (!k.Open(SectionPath(section))) return defaultValue;
    DWORD type = 0, value = 0, size = sizeof value;
    // A value that is not REG_DWORD, or that is not four bytes long, gives the default. A stored
    // value above INT_MAX comes back negative after the cast.
    if (RegQueryValueExA(k.get(), key, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
        return defaultValue;
    }
    return static_cast<int>(value);
}

std::string RegistryProfileStore::GetProfileString(const char* section, const char* key,
                                                   const char* defaultValue) {
    const std::string fallback = defaultValue ? defaultValue : "";
    RegKey k;
    if (!k.Open(SectionPath(section))) return fallback;
    DWORD type = 0, size = 0;
    // This first query passes no buffer and only learns the type and the size in bytes.
    if (RegQueryValueExA(k.get(), key, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return fallback;
    }
    // The stored bytes need not end in a terminator: read into a buffer one larger.
    std::vector<char> buffer(size + 1, '\0');
    // If the value grew between the two queries, this query fails and the default is returned.
    if (RegQueryValueExA(k.get(), key, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return fallback;
    }
    // The string is built only up to the first NUL byte in the buffer.
    return std::string(buffer.data());
}

bool RegistryProfileStore::WriteProfileInt(const char* section, const char* key, int value) {
    RegKey k;
    if (!k.Create(SectionPath(section))) return false;
    const DWORD data = static_cast<DWORD>(value);
    return RegSetValueExA(k.get(), key, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof data) == ERROR_SUCCESS;
}

bool RegistryProfileStore::WriteProfileString(const char* section, const char* key,
                                              const char* value) {
    RegKey k;
    if (!k.Create(SectionPath(section))) return false;
    const char* text = value ? value : "";
    // The length counts the terminating NUL, which is stored along with the text as REG_SZ
    // expects.
    return RegSetValueExA(k.get(), key, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(strlen(text) + 1)) == ERROR_SUCCESS;
}

bool RegistryProfileStore::DeleteApplicationKey() {
    LSTATUS rc = RegDeleteTreeA(HKEY_CURRENT_USER, m_applicationPath.c_str());
    // A key that is already missing counts as deleted.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return false;
    // The results of both plain deletes are ignored, and only the final open decides the result.
    RegDeleteKeyA(HKEY_CURRENT_USER, m_applicationPath.c_str());
    // The company key goes only when empty; RegDeleteKey refuses a key with sub-keys.
    RegDeleteKeyA(HKEY_CURRENT_USER, m_companyPath.c_str());
    RegKey check;
    // True when the application key can no longer be opened.
    return !check.Open(m_applicationPath);
}
