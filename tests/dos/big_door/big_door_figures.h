// What the big test door must show, as make_big_door.py worked it out: the
// lines "Tables 1234ABCD", "Steps ..." and "Deep ..." by their label.
#pragma once
#include <fstream>
#include <map>
#include <string>

inline std::map<std::string, std::string> ExpectedFigures() {
  std::ifstream in(GANTRY_BIG_DOOR_EXPECTED);
  std::map<std::string, std::string> figures;
  std::string label, value;
  while (in >> label >> value) figures[label] = label + " " + value;
  return figures;
}
