#include "commands/reading.h"
