// The network file: an INI text file with one section "NEURON NETWORK".
#pragma once

#include <string>

class KAVO_NETWORK;

// printf "%.10g" with "." always; "+INF", "-INF", "+NAN", "-NAN" for values that are not finite.
std::string FormatReal(double value);

// Writes the network with the caller's name and type texts. Keys already in the file are
// replaced, every other line is kept. Throws std::runtime_error("Unable to write to <file>")
// and leaves the old file as it was when the file cannot be written.
void SaveToIni(const KAVO_NETWORK& network, const std::string& fileName, const std::string& name,
               const std::string& type);

// Rebuilds the network from the file and hands back its "Name", "Type" and "Network" values.
// A missing file or key reads as an empty text.
void LoadFromIni(KAVO_NETWORK& network, const std::string& fileName, std::string& name, std::string& type,
                 std::string& shape);
