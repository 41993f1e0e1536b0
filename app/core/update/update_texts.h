/*
 * Gathers the fixed strings of the update check: the user agent, product code and placeholder
 * serial of the request, the status lines and message box text of the check and the download, and
 * the extension and filter of the save dialog. Nothing here is computed.
 */
#pragma once
// Texts of the software update check, exactly as the user sees them (the spelling of
// "avaliable" is the program's own and stays).

namespace update_text {

// Passed as the session's user agent by WinInetTransport::Open.
inline constexpr const char kUserAgent[] = "Tessarin-770-Software";
inline constexpr const char kProductCode[] = "TS770";
inline constexpr const char kNoSerial[] = "0000000";

inline constexpr const char kNoInternet[] = "Sorry, no internet access.";
inline constexpr const char kCannotGetUpdates[] = "Sorry, cannot get internet updates.";
inline constexpr const char kNewerNotAvailable[] = "Newer software is not available.";
inline constexpr const char kNewNotAvailable[] = "New software is not available.";
// Ends in a blank and kNewVersionSuffix begins with one, so a version placed between them reads as
// one sentence, e.g. "New software version 2.1 is avaliable!".
inline constexpr const char kNewVersionPrefix[] = "New software version ";
inline constexpr const char kNewVersionSuffix[] = " is avaliable!";
inline constexpr const char kNoReleaseNotes[] = "No Release Notes available.";
inline constexpr const char kClickCancel[] = "Click Cancel to exit.";
inline constexpr const char kReadyToDownload[] = "Ready to download...";

inline constexpr const char kUrlError[] = "Sorry, URL error.";
inline constexpr const char kErrorOpeningUrl[] = "Sorry, error opening URL.";
inline constexpr const char kCannotOpenDestination[] = "Cannot open destination file!";
inline constexpr const char kDownloading[] = "Downloading...";
inline constexpr const char kDownloadFailed[] = "Sorry, download failed.";
inline constexpr const char kCannotWrite[] = "Cannot write to destination file. Download aborted.";
inline constexpr const char kDownloadAborted[] = "Download aborted.";
inline constexpr const char kDownloadCompleted[] = "DOWNLOAD COMPLETED.";
inline constexpr const char kExitCaption[] = "Exit";
// Each of its three lines ends in a newline, and the first also has a blank before it.
inline constexpr const char kCompletedBox[] =
    "Download completed. Note that this download did not install anything! \n"
    "You must unpack the zip archive and install the software as you see fit.\n"
    "Before doing so, please read the release notes!\n";

inline constexpr const char kSaveExtension[] = "zip";
// Pairs of description and pattern, separated by '|', with a doubled '|' closing the list.
inline constexpr const char kSaveFilter[] = "Zip Archive Files (*.zip)|*.zip||";

}  // namespace update_text
