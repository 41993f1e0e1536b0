#include "tttr_run_state.h"

void TTTRRunState::ClearRun() {
    if (dataFile != nullptr) std::fclose(dataFile);
    dataFile = nullptr;
    runState = 0;
    engineError = 0;
    recordCount = 0;
    elapsedTime = 0;
    syncRate = 0;
    for (auto& rate : channelRates) rate = 0;
    stopReason = 0;
    resultRecordCount = 0;
    meanSyncRate = 0;
    for (double& rate : meanChannelRates) rate = 0;
    warningFlags = 0;
    running = 0;
    tagPositions = TTTRTagPositions{};
    workers.reset();
}

void ContModeState::ClearRun() {
    runState = 0;
    banksDone = lostBlocks = errorCode = 0;
    thread.reset();
}
