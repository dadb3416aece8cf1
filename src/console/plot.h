// QCustomPlot for the console: its header uses Qt's keywords, which the console turns off
// (the records have a field named "slots"); they are mapped to Qt's macros around the include.
#pragma once

#define signals Q_SIGNALS
#define slots Q_SLOTS
#define emit Q_EMIT
#define foreach Q_FOREACH
#include <qcustomplot.h>
#undef signals
#undef slots
#undef emit
#undef foreach
