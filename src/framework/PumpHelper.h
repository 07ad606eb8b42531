#pragma once
// The one place where a long operation on the user-interface thread lets the program
// breathe: waiting events are processed while paint, timer and other non-input events pass,
// Esc becomes a cancel and input outside the allowed window is dropped. The close and menu
// locks are held meanwhile (long operations hold them already, so nothing changes then).
// Progress windows call it only when a report is due (ProgressThrottle).
class QWidget;

namespace PumpHelper {

// Processes the events waiting now. Returns true when Esc was pressed and `cancellable`.
// Input to `allowed` (and its children) and to dialogs opened during the pump is
// delivered; all other input is dropped. A pump reached from inside a pump does nothing.
bool Pump(bool cancellable, QWidget* allowed = nullptr);

// True while a pump runs: served requests from outside (D-Bus calls) must wait.
bool IsPumping();

} // namespace PumpHelper
