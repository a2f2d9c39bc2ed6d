#include "tools/records/records.h"
