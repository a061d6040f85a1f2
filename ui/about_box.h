// The text of Nápověda → O programu.
#pragma once

#include <string>

// The program's name and version, and the versions of Qt and libjpeg it runs with.
std::string AboutText();
