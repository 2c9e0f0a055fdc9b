// The document-information record as lines of text, one field a line.
#pragma once

#include <string>

#include "engine/HostRecords.h"

std::string describeDocInfo(const DocInfoRecord& info);
