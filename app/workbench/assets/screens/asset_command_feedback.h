#pragma once

// The asset screens tell their commands' failures as every workbench step does.
#include "app/workbench/kit/workbench_command_feedback.h"
