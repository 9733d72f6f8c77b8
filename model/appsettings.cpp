#include "appsettings.h"

#include <QSettings>

namespace orv {

void AppSettings::load(QSettings &, Prompter &) {}
void AppSettings::save(QSettings &) const {}

} // namespace orv
