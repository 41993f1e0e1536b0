/*
 * Holds everything a time-tagged run owns: the data file, counters, rates, tag positions and its
 * run and stop state. ClearRun drops all of it and leaves the state at Running with reason 0.
 * RequestStop, MarkLoopEnded and BeginRun change runState and stopReason under m_stopMutex, so a
 * stop request cannot land between a run's end and the next start. ContModeState has its own
 * reset.
 */
#include "tttr_run_state.h"

void TTTRRunState::ClearRun() {
    // The file is closed before the pointer is dropped, so a cleared state never holds a stale
    // handle.
    if (dataFile != nullptr) std::fclose(dataFile);
    dataFile = nullptr;
    dataFileTemporaryPath.clear();
    dataFilePath.clear();
    dataFileLeftAt.clear();
    BeginRun(0);
    engineError = 0;
    recordCount = 0;
    elapsedTime = 0;
    syncRate = 0;
    for (auto& rate : channelRates) rate = 0;
    resultRecordCount = 0;
    meanSyncRate = 0;
    for (auto& rate : meanChannelRates) rate = 0;
    warningFlags = 0;
    running = 0;
    tagPositions = TTTRTagPositions{};
    workers.reset();
}

bool TTTRRunState::RequestStop(int reason) {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    // Only a running loop can be stopped. A second request returns false and keeps the first
    // reason. kKeepStopReason stops without changing the stored reason.
    if (runState.load() != kRunStateRunning) return false;
    if (reason != kKeepStopReason) stopReason = reason;
    runState = kRunStateStopRequested;
    return true;
}

void TTTRRunState::MarkLoopEnded() {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    runState = kRunStateLoopEnded;
}

void TTTRRunState::BeginRun(int reason) {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    stopReason = reason;
    runState = kRunStateRunning;
}

void ContModeState::ClearRun() {
    runState = kRunStateRunning;
    // ContModeState's reset takes no lock, unlike TTTRRunState's BeginRun.
    banksDone = lostBlocks = errorCode = 0;
    thread.reset();
}
