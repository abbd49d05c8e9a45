#include "gui/GuiTestSupport.h"
