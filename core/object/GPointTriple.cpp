#include "GPointTriple.h"
