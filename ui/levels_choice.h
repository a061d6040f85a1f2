// Síť → Kódovat na úrovních učení: which levels the window's compression pass codes on.
#pragma once

class TMainWindow;

// The key under which the choice is remembered between runs.
inline constexpr const char* TrainingLevelsKey = "Coder/CodeOnTrainingLevels";

void InstallLevelsChoice(TMainWindow& frame);
