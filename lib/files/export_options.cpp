// The exporters' options record of the running program.
#include "files/export_options.h"

ExportOptions exportOptions;
