// Shutdown: ends every thread that start-up began and gives back what the engine holds outside its
// own memory, in a fixed order. Runs once, after the main loop or after a failed start-up.
#pragma once

void Shutdown();
// What the process entry calls: Shutdown.
void EngineExit();
// Ends the timer period that start-up began.
void EndTimerPeriod();
