#include "commands/address_commands.h"
