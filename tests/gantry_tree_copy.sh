# Sourced by the out-of-tree tests: copies what a door project outside the
# tree adds with add_subdirectory (the build, the kit, the platforms, the
# converters, and what a door's tests build on: the scripted caller and the
# records) from the source tree $1 into the folder $2.
copy_gantry_tree() {
  local src=$1 dest=$2
  mkdir "$dest"
  for part in CMakeLists.txt cmake include kit platform programs; do
    cp -r "$src/$part" "$dest/"
  done
  mkdir -p "$dest/tests" "$dest/tools"
  cp -r "$src/tests/support" "$dest/tests/"
  cp -r "$src/tools/records" "$dest/tools/"
}
