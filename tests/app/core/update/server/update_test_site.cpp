/*
 * Acts as the update server for the tests. Handle logs each request, then routes it by target and
 * by the current scenario, which a GET of /scenario/NAME sets for all later requests. The update
 * query gets a reply that Reply builds from the scenario and scrambles against the request target.
 * Archive paths go through ServeZip, which streams the test archive pattern and can stall or
 * trickle after a given offset. Every worker thread shares the scenario, base and log, which are
 * read and changed under m_mutex.
 */
#include "update_test_site.h"

#include <algorithm>

#include "test_zip_bytes.h"
#include "update_scrambler.h"

namespace testserver {

namespace {

// A match must start a pair and include the '='. For "?pn=A&sn=B", name "sn" gives "B", while "s"
// matches nothing.
std::string QueryValue(const std::string& target, const std::string& name) {
    const std::size_t query = target.find('?');
    if (query == std::string::npos) return "";
    std::size_t pos = query + 1;
    while (pos < target.size()) {
        // min turns npos (no further '&') into the end of target.
        const std::size_t end = std::min(target.find('&', pos), target.size());
        const std::string pair = target.substr(pos, end - pos);
        if (pair.compare(0, name.size() + 1, name + "=") == 0) return pair.substr(name.size() + 1);
        pos = end + 1;
    }
    return "";
}

}  // namespace

void UpdateTestSite::SetScenario(const std::string& scenario) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scenario = scenario;
}

std::string UpdateTestSite::Scenario() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scenario;
}

void UpdateTestSite::SetBase(const std::string& base) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config.base = base;
}

std::vector<std::string> UpdateTestSite::Log() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

std::string UpdateTestSite::Reply(const std::string& target) {
    const std::string scenario = Scenario();
    const std::string& base = m_config.base;
    const std::string notes = base + "/dl/notes.txt";
    std::string version = "9.9.9.9";
    std::string zip = base + "/dl/TS770-9.9.zip";
    // equal echoes the client's own version back, so nothing newer is offered.
    if (scenario == "equal") version = QueryValue(target, "over");
    if (scenario == "bigzip") zip = base + "/big/TS770-9.9.zip";
    if (scenario == "slowzip") zip = base + "/slow/TS770-9.9.zip";
    if (scenario == "missingzip") zip = base + "/missing/TS770-9.9.zip";
    if (scenario == "tricklezip") zip = base + "/trickle/TS770-9.9.zip";
    if (scenario == "redirect") zip = base + "/redirect/TS770-9.9.zip";
    if (scenario == "foreign")
        zip = "http://127.0.0.1:" + std::to_string(m_config.foreignPort) + "/TS770-9.9.zip";
    if (scenario == "exe") zip = base + "/dl/setup.exe";
    // Returned unscrambled, so it cannot be decoded as a reply.
    if (scenario == "malformed") return "this is not a scrambled reply";
    std::string plain = version + "\n" + zip + "\n" + notes + "\n";
    if (scenario == "oversized") plain.append(40000, 'x');  // 80,000 hex digits
    // The plain reply is three lines: version, archive URL and notes URL.
    return update::ScrambleReply(plain, target);
}

// stallAfter and trickleAfter are byte offsets into the archive; UINT64_MAX turns each off.
void UpdateTestSite::ServeZip(const Request& request, Response& response, uint64_t stallAfter,
                              uint64_t trickleAfter) {
    const uint64_t size = m_config.zipSize;
    // Content-Length is always the full zipSize, so a stalled body leaves the client a short
    // transfer.
    if (!response.SendHead(200, size, "Content-Type: application/zip\r\n") ||
        request.method == "HEAD")
        return;
    char block[65536];
    for (uint64_t offset = 0; offset < size;) {
        // The handler waits up to 30 s or until the server stops, then returns, and the connection
        // closes mid-body.
        if (offset >= stallAfter) {
            response.Wait(std::chrono::seconds(30));
            return;
        }
        // Past trickleAfter the archive comes in small blocks, 40 KB/s: a download
        // that a client can stop half-way.
        const bool trickle = offset >= trickleAfter;
        if (trickle && !response.Wait(std::chrono::milliseconds(50))) return;
        const std::size_t chunk = trickle ? 2048 : sizeof(block);
        // With zipSize 150000 and no trickle, the blocks are 65536, 65536 and 18864 bytes.
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(chunk, size - offset));
        testzip::Fill(offset, block, n);
        if (!response.SendBody(block, n)) return;
        offset += n;
    }
}

void UpdateTestSite::Handle(const Request& request, Response& response) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Logged before routing, so /scenario/ requests and 404s appear in Log too.
        m_log.push_back(request.method + " " + request.target + " UA=" + request.userAgent);
    }
    const std::string& target = request.target;
    const std::string scenario = Scenario();
    // Checked before the notfound scenario, so a test can always switch the scenario back.
    if (target.compare(0, 10, "/scenario/") == 0) {
        SetScenario(target.substr(10));
        response.Send(200, "ok");
    } else if (scenario == "notfound") {
        response.Send(404, "<!DOCTYPE html><html>not here</html>");
    } else if (target.compare(0, 11, "/swurq.php?") == 0) {
        // If the server stops during the 30 s delay, nothing is sent.
        if (scenario == "slow" && !response.Wait(std::chrono::seconds(30))) return;
        response.Send(200, Reply(target));
    } else if (target == "/dl/notes.txt") {
        response.Send(200, "Release notes of 9.9.9.9\nFaster downloads.\n");
    } else if (target == "/dl/TS770-9.9.zip") {
        ServeZip(request, response, UINT64_MAX, UINT64_MAX);
    } else if (target == "/slow/TS770-9.9.zip") {
        // A HEAD gets its head at once, while a GET stalls after the first 64 KiB.
        ServeZip(request, response, request.method == "HEAD" ? UINT64_MAX : 65536, UINT64_MAX);
    } else if (target == "/trickle/TS770-9.9.zip") {
        ServeZip(request, response, UINT64_MAX, 65536);
    } else if (target == "/big/TS770-9.9.zip") {
        // Only a head claiming 1000000001 bytes is sent; the connection closes with no body.
        response.SendHead(200, 1000000001);
    } else if (target == "/redirect/TS770-9.9.zip") {
        // An empty-bodied redirect to the foreign listener.
        response.Send(302, "",
                      "Location: http://127.0.0.1:" + std::to_string(m_config.foreignPort) +
                          "/TS770-9.9.zip\r\n");
    } else {
        response.Send(404, "<!DOCTYPE html><html>not here</html>");
    }
}

}  // namespace testserver
