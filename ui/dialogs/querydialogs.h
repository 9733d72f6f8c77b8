#pragma once

namespace orv {

class FrmOrvanta;
class RuntimeAccess;

// Plugs the query settings into the main window: the "Queries..." indicator opens the Query
// Settings dialog for the current item, and Copy -> Queries copies its query to every item.
void registerQueryDialogs(FrmOrvanta &window, RuntimeAccess &access);

} // namespace orv
