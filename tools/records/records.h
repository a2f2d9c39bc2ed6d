// Placeholder: the records library (readable descriptions of the host's binary files).
#pragma once
