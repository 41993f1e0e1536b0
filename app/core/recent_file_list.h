#pragma once
// The recent-file list of the File menu: the last files opened or saved, newest
// first, kept in the user profile (section "Recent File List", keys "File1" up).
// Names compare without regard to case, as Windows paths do.

#include <cstddef>
#include <string>
#include <vector>

class ProfileStore;

class RecentFileList {
  public:
    static constexpr const char* kSection = "Recent File List";

    explicit RecentFileList(std::size_t size) : m_size(size) {}

    // Puts path first; an entry of the same name moves up instead of doubling.
    void Add(const std::string& path);
    void Remove(std::size_t index);
    const std::vector<std::string>& Entries() const { return m_entries; }
    std::size_t Size() const { return m_size; }

    // Reads the entries (missing keys end the list); writes them all, emptied slots as "".
    void ReadList(ProfileStore& profile);
    bool WriteList(ProfileStore& profile) const;

    // The menu text of entry index: "&1 " + the name, shortened to its file name when
    // the full path is longer than maxLength.
    std::string MenuText(std::size_t index, std::size_t maxLength = 60) const;

  private:
    std::size_t m_size;
    std::vector<std::string> m_entries;
};
