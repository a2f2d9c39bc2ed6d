// The session's values for a door, by name, from the node files and the
// session state.
#include "gantry/door.h"
#include "kit/base/session_state.h"
#include "kit/session/dropfile_session.h"
#include "kit/session/node_files.h"

TextView UserName() { return NodeRecord.UserName(); }
TextView UserAlias() { return DropfileAlias.length != 0 ? DropfileAlias.AsView() : NodeRecord.UserName(); }
TextView UserLocation() { return NodeRecord.UserLocation(); }
uint16_t UserSecurityLevel() { return NodeRecord.SecurityLevel(); }
TextView BoardName() { return NodeConfig.BoardName(); }
TextView SysopName() { return NodeConfig.SysopName(); }
uint8_t NodeNumber() { return Node; }
bool AnsiEnabled() { return AnsiOn; }
bool IsLocalSession() { return LocalMode; }
