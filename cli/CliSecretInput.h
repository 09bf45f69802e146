// cli/CliSecretInput.h — secrets for tovanmail-cli come from standard input, never from an argument.
#pragma once
#include <string>
#include <vector>

// Up to Count lines from standard input, without their line ends; missing lines are empty.
// On a terminal each line is asked for with Prompts[i] and typed without echo.
std::vector<std::string> ReadSecretLines(size_t Count, const std::vector<std::string>& Prompts);
