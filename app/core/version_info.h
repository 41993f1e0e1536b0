#pragma once
// CVersionInfo: the four-part file version and four strings of a module's version
// resource, with parsing of dotted version texts, formatting and comparison.
//
// Parsing, formatting and comparison are portable and behave identically in every
// build; reading a version resource needs the Windows version API and exists only in
// the Windows build (version_info_win.cpp).

#include <cstddef>
#include <cstdint>
#include <string>

#ifdef _WIN32
struct HINSTANCE__;          // HMODULE without <windows.h>
struct tagVS_FIXEDFILEINFO;  // VS_FIXEDFILEINFO
#endif

class CVersionInfo {
  public:
    // Longest text a format produces: "65535.65535.65535.65535" plus the terminator.
    static constexpr std::size_t kMaxFormattedLength = 24;

    CVersionInfo();
    explicit CVersionInfo(const char* dottedText);
#ifdef _WIN32
    // A null handle gives the empty object; otherwise the module's file is read.
    explicit CVersionInfo(HINSTANCE__* module);
    explicit CVersionInfo(const tagVS_FIXEDFILEINFO& fixedInfo);
#endif
    CVersionInfo(const CVersionInfo& other);
    CVersionInfo& operator=(const CVersionInfo& other);
    virtual ~CVersionInfo();

#ifdef _WIN32
    // Reads the file's version block; non-zero when the fixed version record was
    // found. Without a version resource the object stays unchanged.
    int LoadFromFile(const char* fileName);
    void LoadFromModule(HINSTANCE__* module);
    void SetFromFixedInfo(const tagVS_FIXEDFILEINFO& fixedInfo);
#endif
    // The file version as the fixed record holds it: most significant double word
    // (parts 1 and 2), least significant double word (parts 3 and 4).
    void SetFileVersion(uint32_t mostSignificant, uint32_t leastSignificant);

    // Parses "a.b.c.d"; parts that the text does not give keep their values.
    void SetFromText(const char* dottedText);
    void Clear();

    void SetPart1(uint16_t value) {
        m_part1 = value;
    }
    void SetPart2(uint16_t value) {
        m_part2 = value;
    }
    void SetPart3(uint16_t value) {
        m_part3 = value;
    }
    void SetPart4(uint16_t value) {
        m_part4 = value;
    }
    uint16_t GetPart1() const {
        return m_part1;
    }
    uint16_t GetPart2() const {
        return m_part2;
    }
    uint16_t GetPart3() const {
        return m_part3;
    }
    uint16_t GetPart4() const {
        return m_part4;
    }

    // "%d.%d.%d.%d", "%d.%d" and "%d,%d,%d,%d" into a caller's buffer of the given
    // size (cut to fit); each returns the buffer.
    char* FormatVersion(char* buffer, std::size_t size) const;
    char* FormatMajorMinor(char* buffer, std::size_t size) const;
    char* FormatCommaVersion(char* buffer, std::size_t size) const;
    void FormatVersion(std::string& text) const;
    void FormatMajorMinor(std::string& text) const;
    // Product name, one blank, then "%d.%d".
    void FormatProductAndVersion(std::string& text) const;
    // "%d.%d.%d.%d" in the object's own buffer; valid until the next call.
    const char* GetVersionText();

    const char* GetProductName() const {
        return m_productName.c_str();
    }
    const char* GetCompanyName() const {
        return m_companyName.c_str();
    }
    const char* GetLegalCopyright() const {
        return m_legalCopyright.c_str();
    }
    const char* GetPrivateBuild() const {
        return m_privateBuild.c_str();
    }

    // 1 when this version is higher, -1 when lower, 0 when equal.
    int Compare(const CVersionInfo& other) const;
    bool operator==(const CVersionInfo& other) const {
        return Compare(other) == 0;
    }
    bool operator<(const CVersionInfo& other) const {
        return Compare(other) < 0;
    }
    bool operator>(const CVersionInfo& other) const {
        return Compare(other) > 0;
    }

  private:
    void CopyParts(const CVersionInfo& other);

    char m_text[128] = {};
    uint16_t m_part4 = 0;
    uint16_t m_part3 = 0;
    uint16_t m_part2 = 0;
    uint16_t m_part1 = 0;
    std::string m_productName;
    std::string m_companyName;
    std::string m_legalCopyright;
    std::string m_privateBuild;
};
