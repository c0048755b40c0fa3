-- Run by scripts/ardour-check.sh through Ardour's session tool (ardour7-lua or ardour8-lua). CHECK_FORMAT is LV2 or VST3,
-- CHECK_MODE "create" (a session with ORVO on a stereo track: its presets as Ardour lists
-- them, one loaded by Ardour, three values set through Ardour's own controls, saved) or
-- "reopen" (the saved session loaded again, the same controls read, saved again).
local dir, mode, format = os.getenv("CHECK_SESSION"), os.getenv("CHECK_MODE"), os.getenv("CHECK_FORMAT")
local preset = "Dark BBD"
local set = { feedback = 0.6, dryWet = 0.7, width = 1.5 }
if format == "VST3" then set.width = 0.75 end -- Ardour's VST3 controls are normalised: width 1.5
local vst3Names = { feedback = "Feedback", dryWet = "Mix", width = "Width" }

-- Ardour's controls for the three values: LV2 patch properties are named
-- "property-<plug-in URI>:<ID>", VST3 parameters by their host names.
local function controls(proc, fn)
  local a = proc:to_automatable()
  for p in a:all_automatable_params():iter() do
    local ac = a:automation_control(p, false)
    for id, _ in pairs(set) do
      if ac:name() == vst3Names[id] or ac:name():match("^property%-.*:(%w+)$") == id then fn(id, ac) end
    end
  end
end

local proc
if mode == "create" then
  assert(create_session(dir, "check", 48000), "cannot create the session")
  local track = Session:new_audio_track(2, 2, nil, 1, "Track", -1, ARDOUR.TrackMode.Normal, true):front()
  if format == "LV2" then
    proc = ARDOUR.LuaAPI.new_plugin(Session, "https://kworbix.audio/plugins/orvo", ARDOUR.PluginType.LV2, "")
  else
    proc = ARDOUR.LuaAPI.new_plugin(Session, "ORVO", ARDOUR.PluginType.VST3, "")
  end
  assert(not proc:isnil(), "ORVO (" .. format .. ") not found")
  track:add_processor_by_index(proc, 0, nil, true)
  track = nil

  local plugin = proc:to_insert():plugin(0)
  local count, unnamed = 0, 0
  for record in plugin:get_info():get_presets(false):iter() do
    count = count + 1
    if record.label == "" then unnamed = unnamed + 1 end
  end
  print(string.format("%s presets in Ardour's list: %d, unnamed: %d", format, count, unnamed))

  local record = plugin:preset_by_label(preset)
  assert(record, "no preset " .. preset)
  if format == "VST3" and os.getenv("CHECK_VST3_LOAD") ~= "1" then
    -- Ardour 7.3 holds its process lock while it loads a .vstpreset, and takes it again when
    -- the framework's controller reports the new values from within the load: it hangs
    -- (fixed in Ardour 7.4). CHECK_VST3_LOAD=1 tries anyway.
    print(string.format("%s: loading \"%s\" skipped (hangs in Ardour 7.3)", format, preset))
  else
    print(string.format("%s: Ardour loads \"%s\": %s", format, preset, tostring(plugin:load_preset(record))))
    sleep(1)
    controls(proc, function(id, ac) print(string.format("%s after the preset: Ardour's control %s reads %g", format, id, ac:get_value())) end)
  end
  plugin = nil
  controls(proc, function(id, ac) ac:set_value(set[id], PBD.GroupControlDisposition.NoGroup) end)
else
  assert(load_session(dir, "check"), "cannot load the session")
  proc = Session:route_by_name("Track"):nth_plugin(0)
end

sleep(2) -- the engine runs the plug-in
controls(proc, function(id, ac) print(string.format("%s %s: Ardour's control %s reads %g (set %g)", format, mode, id, ac:get_value(), set[id])) end)
Session:save_state("", false, false, false, false, false)
proc = nil
collectgarbage()
close_session()
