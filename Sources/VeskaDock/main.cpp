#include "VeskaDock/shell/Application.h"

int main(int argc, char** argv) { return veskadock::runApplication(argc, argv); }
