#include "ZevLnF.h"

#include "ZevColours.h"

ZevLnF::ZevLnF() {}
