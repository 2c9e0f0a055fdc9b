// Whether this machine can run IFilters: an NT-family system of version 5 or
// later on which the indexing library "query.dll" loads. Asked once per
// process; the answer holds until the library is unloaded.
#pragma once

bool isQueryDllAvailable();
