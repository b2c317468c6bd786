#include <forms/application.h>

#include "form1.h"
#include "vantage_program.h"  // made from vantage/vantage.help, as is the manual

int main(int argc, char** argv) { return forms::start<vantage::Form1>(argc, argv, vantage::program); }
