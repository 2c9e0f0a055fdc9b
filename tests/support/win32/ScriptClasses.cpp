#include "support/win32/ScriptClasses.h"

const ScriptClass scriptClasses[6] = {
    {"Apartment", ".cksapt"},
    {"Free", ".cksfree"},
    {"NoModel", ".cksnone"},
    {"StreamOnly", ".cksstream"},
    {"ApartmentStreamOnly", ".cksaptstream"},
    {"ApartmentThroughProgId", ".cksprogid"},
};

void PrintTo(const ScriptClass& c, std::ostream* os)
{
    *os << c.label << " (" << c.extension << ")";
}
