/*
 * Defines the "mainapp" logging category that the header declares.
 */
#include "MainAppCategory.h"

Q_LOGGING_CATEGORY(mainapp, "mainapp")
