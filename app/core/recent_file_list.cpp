/*
 * Holds the recent-file entries in memory, newest first and capped at the size given at
 * construction. ReadList and WriteList move them to and from a ProfileStore. MenuText formats one
 * entry for the menu.
 */
#include "recent_file_list.h"

#include <algorithm>
#include <cctype>

#include "profile_store.h"

namespace {

bool SameName(const std::string& a, const std::string& b) {
    // Compares byte by byte through std::tolower, so a case difference is ignored only for
    // characters that the current locale maps.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string KeyOf(std::size_t index) {
    // Keys are one-based: index 0 is "File1".
    return "File" + std::to_string(index + 1);
}

}  // namespace

void RecentFileList::Add(const std::string& path) {
    // A list of size 0 keeps nothing.
    if (path.empty() || m_size == 0) return;
    // Every same-name entry is removed before the insert, so a name that differs only in case
    // takes the new spelling.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const std::string& e) { return SameName(e, path); }),
                    m_entries.end());
    m_entries.insert(m_entries.begin(), path);
    if (m_entries.size() > m_size) m_entries.resize(m_size);
}

void RecentFileList::Remove(std::size_t index) {
    if (index < m_entries.size()) m_entries.erase(m_entries.begin() + static_cast<long>(index));
}

void RecentFileList::ReadList(ProfileStore& profile) {
    m_entries.clear();
    for (std::size_t i = 0; i < m_size; ++i) {
        std::string path = profile.GetProfileString(kSection, KeyOf(i).c_str(), "");
        // The first empty or missing value ends the list, so keys after a gap are never read.
        if (path.empty()) break;
        m_entries.push_back(path);
    }
}

bool RecentFileList::WriteList(ProfileStore& profile) const {
    bool ok = true;
    for (std::size_t i = 0; i < m_size; ++i) {
        const char* value = i < m_entries.size() ? m_entries[i].c_str() : "";
        // The write comes before && so that every slot is still written after a failure. The
        // result is false if any write failed.
        ok = profile.WriteProfileString(kSection, KeyOf(i).c_str(), value) && ok;
    }
    return ok;
}

std::string RecentFileList::MenuText(std::size_t index, std::size_t maxLength) const {
    if (index >= m_entries.size()) return {};
    std::string name = m_entries[index];
    // Only the directory part is dropped, up to the last backslash or slash. A file name that is
    // still longer than maxLength stays as it is.
    if (name.size() > maxLength) {
        const std::size_t slash = name.find_last_of("\\/");
        if (slash != std::string::npos) name = name.substr(slash + 1);
    }
    // An ampersand in a name must show as itself, not as a mnemonic.
    std::string escaped;
    for (char c : name) {
        if (c == '&') escaped += '&';
        escaped += c;
    }
    // Example: index 0 gives "&1 " followed by the name. From index 9 on, the number has two
    // digits.
    return "&" + std::to_string(index + 1) + " " + escaped;
}
