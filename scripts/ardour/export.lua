-- Run by scripts/ardour-export-check.sh through Ardour's session tool (ardour7-lua or ardour8-lua). CHECK_MODE:
--   prepare  a 48 kHz session, a stereo track holding one region of CHECK_LENGTH samples
--            (a bounce of the empty track: the script then writes the signal into its files),
--            no fades on the region, the track's panner bypassed
--   insert   ORVO (CHECK_FORMAT LV2 or VST3) on the track with the settings below, exported
--            as below, saved
--   export   the session loaded, the master bus exported twice into CHECK_OUT, as
--            CHECK_NAME-a.wav and CHECK_NAME-b.wav, with the export preset CHECK_PRESET
local dir, mode, format = os.getenv("CHECK_SESSION"), os.getenv("CHECK_MODE"), os.getenv("CHECK_FORMAT")
local length = tonumber(os.getenv("CHECK_LENGTH"))
local function say(s) io.stderr:write("CHECK " .. s .. "\n") end

local function export_twice()
  for _, suffix in ipairs({ "a", "b" }) do
    local e = Session:simple_export()
    e:set_folder(os.getenv("CHECK_OUT"))
    e:set_name(os.getenv("CHECK_NAME") .. "-" .. suffix)
    e:set_range(0, length)
    assert(e:set_preset(os.getenv("CHECK_PRESET")), "no export preset")
    say("export " .. suffix .. " " .. tostring(e:run_export()))
    e = nil
  end
end

if mode == "prepare" then
  assert(create_session(dir, "check", 48000), "cannot create the session")
  local track = Session:new_audio_track(2, 2, nil, 1, "Track", -1, ARDOUR.TrackMode.Normal, true):front()
  local region = track:bounce_range(0, length, ARDOUR.InterThreadInfo(), track:main_outs(), false, "input")
  assert(not region:isnil(), "no bounce")
  track:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
  for r in track:playlist():region_list():iter() do -- no fades at the region's ends
    r:to_audioregion():set_fade_in_active(false)
    r:to_audioregion():set_fade_out_active(false)
  end
  track:panner_shell():set_bypassed(true) -- the track's channels reach the master as they are
  say("region " .. region:length():samples())
  region = nil; track = nil
elseif mode == "insert" then
  assert(load_session(dir, "check"), "cannot load the session")
  local track = Session:route_by_name("Track")
  local proc = track:nth_plugin(0) -- a retried run finds the one it saved
  if proc:isnil() then
    if format == "LV2" then
      proc = ARDOUR.LuaAPI.new_plugin(Session, "https://kworbix.audio/plugins/orvo", ARDOUR.PluginType.LV2, "")
    else
      proc = ARDOUR.LuaAPI.new_plugin(Session, "ORVO", ARDOUR.PluginType.VST3, "")
    end
    assert(not proc:isnil(), "ORVO (" .. format .. ") not found")
    track:add_processor_by_index(proc, 0, nil, true)
  end

  -- LV2 properties take plain values, VST3 parameters normalised ones.
  local lv2 = { effectMode = 1, feedback = 0.6, dryWet = 0.7, cvLevel = 0, imperfection = 0 }
  local vst3 = { ["Effect Mode"] = 0.5, ["Feedback"] = 0.6, ["Mix"] = 0.7, ["Mod Depth"] = 0, ["Clock noise"] = 0 }
  local a, done = proc:to_automatable(), 0
  for p in a:all_automatable_params():iter() do
    local ac = a:automation_control(p, false)
    local value = format == "LV2" and lv2[ac:name():match("^property%-.*:(%w+)$") or ""] or vst3[ac:name()]
    if value then ac:set_value(value, PBD.GroupControlDisposition.NoGroup); done = done + 1 end
  end
  say("settings " .. done)
  a = nil; proc = nil; track = nil
  sleep(1)
  export_twice() -- from the session the settings were made in
else
  assert(load_session(dir, "check"), "cannot load the session")
  sleep(1)
  export_twice()
end
Session:save_state("", false, false, false, false, false)
say("done")
collectgarbage()
close_session()
