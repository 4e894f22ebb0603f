/*
 * The numbers by which commands report how they ended.
 */
#pragma once

enum ExitCode : int {
    ExitSuccess = 0,
    ExitStopped = 1,
    ExitFailed = 2,
    ExitUsage = 64,
};
