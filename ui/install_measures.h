// The measures of the result around the designed window: the menu "Zobrazit" with the views
// of the destination (keys 1, 2, 3) and the history of learning, the figures of every
// compression pass in the status bar, and the history dock.
#pragma once

class TMainWindow;

void InstallMeasures(TMainWindow& window);
