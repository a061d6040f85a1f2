// The network file: an INI text file with one section "NEURON NETWORK".
#pragma once

#include <string>

class KAVO_NETWORK;

// The shape from the layers themselves: the neuron count of each layer joined by "-".
std::string ShapeOf(const KAVO_NETWORK& network);

// printf "%.10g" with "." always; "+INF", "-INF", "+NAN", "-NAN" for values that are not finite.
std::string FormatReal(double value);

// Writes the network with the caller's name and type texts. Keys already in the file are
// replaced, every other line is kept. The new content is put in place in one step, so the
// file never holds half a network. Throws std::runtime_error("Unable to write to <file>")
// and leaves the old file as it was when the file cannot be written (also when the name or
// type holds a line break, which the file could not give back).
void SaveToIni(const KAVO_NETWORK& network, const std::string& fileName, const std::string& name,
               const std::string& type);

// Rebuilds the network from the file and hands back its "Name", "Type" and "Network" values.
// A missing file or key reads as an empty text, a value that is not a number as 0 (so do
// the "+INF"/"NAN" texts). Lists of any length are read whole. A neuron without inputs gets
// back the bias saved after its empty weight list. The new network is built aside and
// swapped in only when complete: when the file's shape is too large to hold, it throws
// std::runtime_error("Síť ze souboru <file> je příliš velká.") and the network and the three
// texts stay as they were.
void LoadFromIni(KAVO_NETWORK& network, const std::string& fileName, std::string& name, std::string& type,
                 std::string& shape);
