// Reading the version resource of a module or file (Windows version API).
#include <windows.h>

#include "version_info.h"

namespace {

// The version block, zero-initialised global memory released on every path.
class GlobalBlock {
  public:
    // GPTR gives fixed, zero-filled memory. A failed allocation leaves m_memory null, which
    // LoadFromFile checks through get() and the destructor skips.
    explicit GlobalBlock(DWORD size) : m_memory(GlobalAlloc(GPTR, size)) {}
    ~GlobalBlock() {
        if (m_memory != nullptr) GlobalFree(m_memory);
    }
    // Copying is deleted so the memory has one owner and is freed once.
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    void* get() const { return m_memory; }

  private:
    HGLOBAL m_memory;
};

// Looks up one string of the string table; false when the block lacks it.
bool QueryString(void* block, WORD language, WORD codePage, const char* name, std::string& out) {
    char path[96];
    // The string table key is the language and code page as eight hex digits. For example,
    // language 0x0409 with code page 0x04b0 gives "\StringFileInfo\040904b0\ProductName".
    wsprintfA(path, "\\StringFileInfo\\%04x%04x\\%s", language, codePage, name);
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block, path, &value, &length) || value == nullptr) return false;
    // The length counts characters including the terminator; never read beyond it.
    const char* text = static_cast<const char*>(value);
    UINT n = 0;
    while (n < length && text[n] != '\0') ++n;
    out.assign(text, n);
    return true;
}

}  // namespace

CVersionInfo::CVersionInfo(HINSTANCE__* module) {
    LoadFromModule(module);
}

CVersionInfo::CVersionInfo(const tagVS_FIXEDFILEINFO& fixedInfo) {
    SetFromFixedInfo(fixedInfo);
}

void CVersionInfo::SetFromFixedInfo(const tagVS_FIXEDFILEINFO& fixedInfo) {
    SetFileVersion(fixedInfo.dwFileVersionMS, fixedInfo.dwFileVersionLS);
}

void CVersionInfo::LoadFromModule(HINSTANCE__* module) {
    // A null module leaves the object as it was; the constructor then keeps its defaults.
    if (module == nullptr) return;
    char fileName[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(module, fileName, MAX_PATH);
    // A result of MAX_PATH or more means the name may have been cut, so a truncated path is never
    // opened.
    if (length == 0 || length >= MAX_PATH) return;
    LoadFromFile(fileName);
}

int CVersionInfo::LoadFromFile(const char* fileName) {
    if (fileName == nullptr) return 0;
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeA(fileName, &unused);
    // Size 0 means the file has no version resource or cannot be read; nothing is changed and 0 is
    // returned.
    if (size == 0) return 0;
    GlobalBlock block(size);
    if (block.get() == nullptr) return 0;
    if (!GetFileVersionInfoA(fileName, 0, size, block.get())) return 0;

    int found = 0;
    void* value = nullptr;
    UINT length = 0;
    // The root path "\\" yields the fixed record. The length check makes sure the whole structure
    // is there before it is copied.
    if (VerQueryValueA(block.get(), "\\", &value, &length) && value != nullptr &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        SetFromFixedInfo(*static_cast<const VS_FIXEDFILEINFO*>(value));
        found = 1;
    }
    // Only the first language and code page pair is used. A string the block lacks keeps its old
    // value, because QueryString assigns only on success. The strings can be loaded even when
    // found stays 0.
    if (VerQueryValueA(block.get(), "\\VarFileInfo\\Translation", &value, &length) &&
        value != nullptr && length >= 2 * sizeof(WORD)) {
        const WORD* translation = static_cast<const WORD*>(value);
        QueryString(block.get(), translation[0], translation[1], "ProductName", m_productName);
        QueryString(block.get(), translation[0], translation[1], "CompanyName", m_companyName);
        QueryString(block.get(), translation[0], translation[1], "LegalCopyright",
                    m_legalCopyright);
        QueryString(block.get(), translation[0], translation[1], "PrivateBuild", m_privateBuild);
    }
    return found;
}
