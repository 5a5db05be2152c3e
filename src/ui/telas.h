#pragma once
// Registers the section screens of the frame (wizard, history, reconciliation, diagnosis).
// Called by the application before the first frame is built; calling it again does nothing.
// UI thread.

namespace quarvo::ui {

void registrarTelas();

}  // namespace quarvo::ui
