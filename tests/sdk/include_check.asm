; sdk/lumo3d.inc assembles on its own; the host tests compare every value it defines with
; the service's layouts.
%include "lumo3d.inc"

dd ServiceEnvironment_size, Scene_size, SceneNode_size, Model_size, Polygon_size, LUMO3D_FILL_TEXTURED_POLYGON
