#include "commands/parameter_write.h"
