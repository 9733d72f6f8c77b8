#pragma once

namespace orv {

class FrmOrvanta;
class Prompter;
class ReportSet;

// Wires the dialogs of an item's parameters, the set's instructions and the set timer to
// the main window: the "Parameters..." indicator, Copy -> Parameters, View -> Instructions
// and the instructions shown when a set opens with its flag, cmdTimer and Timer1 (a
// SetTimer named "Timer1", a child of the window). The description box refuses "::".
void registerSetDialogs(FrmOrvanta &window, ReportSet &set, Prompter &prompter);

} // namespace orv
