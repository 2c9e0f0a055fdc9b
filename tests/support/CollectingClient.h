// The IFilter client with its base events, which collect plain text. The
// client's destructor serves derived classes only, so the base is used
// through this leaf.
#pragma once

#include "ifilter/CIFilterClient.h"

class CollectingClient final : public CIFilterClient {};
