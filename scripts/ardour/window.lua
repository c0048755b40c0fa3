-- Run by scripts/ardour-window-check.sh through ardourN-lua: a session at CHECK_SESSION
-- with ORVO (CHECK_FORMAT LV2 or VST3) on a stereo track, saved for Ardour's window to open.
local dir, format = os.getenv("CHECK_SESSION"), os.getenv("CHECK_FORMAT")
assert(create_session(dir, "window", 48000), "cannot create the session")
local track = Session:new_audio_track(2, 2, nil, 1, "Track", -1, ARDOUR.TrackMode.Normal, true):front()
local proc
if format == "LV2" then
  proc = ARDOUR.LuaAPI.new_plugin(Session, "https://kworbix.audio/plugins/orvo", ARDOUR.PluginType.LV2, "")
else
  proc = ARDOUR.LuaAPI.new_plugin(Session, "ORVO", ARDOUR.PluginType.VST3, "")
end
assert(not proc:isnil(), "ORVO (" .. format .. ") not found")
track:add_processor_by_index(proc, 0, nil, true)
track = nil
proc = nil
Session:save_state("", false, false, false, false, false)
collectgarbage()
close_session()
print("session with ORVO " .. format)
