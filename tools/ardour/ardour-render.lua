-- ardour-render.lua -- headless render of a short MIDI phrase through one
-- Linux VST2 (LXVST) instrument, hosted by Ardour 7's Lua session tool.
--
-- Normally started by ardour-render.sh, which prepares a throw-away HOME,
-- scans the plug-in into an empty VST cache and runs this script twice:
--
--   ardour7-lua ardour-render.lua create SESSION_DIR PLUGIN_PATH
--   ardour7-lua ardour-render.lua render SESSION_DIR EXPORT_DIR SECONDS
--
-- Two processes are needed because Ardour 7.3's luasession crashes when a
-- second session is opened in the same process (AudioEngine::start signals a
-- Graph of the already-deleted first session).
--
-- "create": new session (44.1 kHz, dummy backend), one MIDI track whose
--           instrument is the LXVST plug-in found at PLUGIN_PATH; wait until
--           Ardour's auto-connect thread has connected the track to the
--           master bus; save; then
--           write a Standard MIDI File into the session's midifiles folder
--           and add a MIDI source and a MIDI region that uses it to the saved
--           session state (Ardour 7's Lua API has no call that creates a MIDI
--           source or region outside the GUI editor).
-- "render": load the session, check the region, the instrument and the
--           track's connection to the master bus, export
--           0..SECONDS of the master bus (stereo) with Ardour's own export
--           code (Session:simple_export(), freewheel run on the dummy
--           backend) to EXPORT_DIR/render.wav, 32-bit float WAV (or 24/16
--           bit PCM, see ARDOUR_RENDER_SAMPLE_FORMAT), no normalisation,
--           no dither.
--
-- Lines beginning with "RESULT " are read by the wrapper.

local SR          = 44100
local SESS_NAME   = "render"          -- session dir basename == name
local EXPORT_NAME = "render"          -- -> render.wav
local PRESET_ID   = "6a1c3d52-6f0e-4c1b-9a55-2f3b8d1e7c02"
local FORMAT_ID   = "6a1c3d52-6f0e-4c1b-9a55-2f3b8d1e7c01"
local TPB         = Temporal.ticks_per_beat   -- 1920 ticks per quarter note
local BPM         = 120                       -- new-session default tempo

local mode     = arg[1]
local sess_dir = arg[2]

local function fail(msg)
	print("RESULT ERROR " .. msg)
	error(msg, 0)
end

local function read_all(path)
	local f = io.open(path, "rb")
	if not f then return nil end
	local s = f:read("a")
	f:close()
	return s
end

local function write_all(path, data)
	local f = io.open(path, "wb")
	if not f then return false end
	f:write(data)
	f:close()
	return true
end

-- Ardour connects a new track's outputs to the master bus on its own auto-connect thread, after
-- new_midi_track() has returned. A session saved before that thread has run keeps a track that
-- plays into nothing, and every later render of it is silent from start to end (seen in about one
-- session in ten to fifty, more often with a plug-in that loads quickly). Waits until every audio
-- output of the track feeds the master bus input of the same number; false after `limit` seconds.
local function track_feeds_master(track)
	local out = track:output()
	local master_in = Session:master_out():input()
	local n = out:n_ports():n_audio()
	if n == 0 or master_in:n_ports():n_audio() < n then return false end
	for i = 0, n - 1 do
		if not out:audio(i):connected_to(master_in:audio(i):name()) then return false end
	end
	return true
end

local function wait_until_track_feeds_master(track, limit)
	local step_us = 10000
	for _ = 1, math.ceil(limit * 1000000 / step_us) do
		if track_feeds_master(track) then return true end
		ARDOUR.LuaAPI.usleep(step_us)
	end
	return track_feeds_master(track)
end

-- The phrase, in quarter notes at 120 bpm (1 quarter = 0.5 s):
-- a C major chord (4 notes) for 4 quarters = 2 s, then an 8-note melody of
-- eighth notes (0.25 s each, slightly detached) = 2 s. Ends at 4.0 s.
local function phrase()
	local notes = {}   -- { start_ticks, length_ticks, note, velocity }
	for _, n in ipairs({ 60, 64, 67, 72 }) do
		notes[#notes + 1] = { 0, 4 * TPB, n, 100 }
	end
	local melody = { 72, 74, 76, 79, 77, 76, 74, 72 }
	for i, n in ipairs(melody) do
		notes[#notes + 1] = { 4 * TPB + (i - 1) * (TPB // 2), TPB // 2 - TPB // 32, n, 90 }
	end
	return notes
end

-- Standard MIDI File, format 0, one track, TPB ticks per quarter note.
local function smf_bytes(notes)
	local function vlq(n)
		local s = string.char(n & 0x7f)
		n = n >> 7
		while n > 0 do
			s = string.char((n & 0x7f) | 0x80) .. s
			n = n >> 7
		end
		return s
	end
	local ev = {}
	for _, nt in ipairs(notes) do
		ev[#ev + 1] = { nt[1], 1, string.char(0x90, nt[3], nt[4]) }          -- note on, ch 1
		ev[#ev + 1] = { nt[1] + nt[2], 0, string.char(0x80, nt[3], 0x40) }   -- note off
	end
	table.sort(ev, function(a, b)
		if a[1] ~= b[1] then return a[1] < b[1] end
		return a[2] < b[2]   -- note-offs before note-ons at the same tick
	end)
	local usec_per_q = math.floor(60000000 / BPM)
	local trk = vlq(0) .. string.char(0xff, 0x51, 0x03) .. string.pack(">I3", usec_per_q)
	local last = 0
	for _, e in ipairs(ev) do
		trk = trk .. vlq(e[1] - last) .. e[3]
		last = e[1]
	end
	trk = trk .. vlq(0) .. string.char(0xff, 0x2f, 0x00)
	return "MThd" .. string.pack(">I4I2I2I2", 6, 0, 1, TPB)
	    .. "MTrk" .. string.pack(">I4", #trk) .. trk, last
end

-------------------------------------------------------------------------------
local function do_create(plugin_path)
	if not AudioEngine:set_backend("None (Dummy)", "", "") then
		fail("cannot select the 'None (Dummy)' backend")
	end
	if not create_session(sess_dir, SESS_NAME, SR) then
		fail("create_session failed: " .. sess_dir)
	end
	print("RESULT SAMPLERATE " .. Session:nominal_sample_rate())

	-- every Lua reference to session objects lives inside this block, so it
	-- can be garbage-collected before the session is closed (otherwise the
	-- interpreter frees a MidiTrack after the engine is gone and crashes).
	do
		local pinfo, n_lxvst = nil, 0
		for p in ARDOUR.LuaAPI.list_plugins():iter() do
			if p.type == ARDOUR.PluginType.LXVST then
				n_lxvst = n_lxvst + 1
				print(string.format("LXVST found: '%s' id=%s path=%s instrument=%s",
					p.name, p.unique_id, p.path, tostring(p:is_instrument())))
				if p.path == plugin_path then pinfo = p end
			end
		end
		if not pinfo then
			fail("Ardour did not discover an LXVST plug-in at " .. plugin_path
			     .. " (" .. n_lxvst .. " LXVST plug-ins known)")
		end
		print("RESULT PLUGIN_NAME " .. pinfo.name)
		print("RESULT PLUGIN_ID " .. pinfo.unique_id)
		print("RESULT PLUGIN_CREATOR " .. tostring(pinfo.creator))
		print("RESULT PLUGIN_IS_INSTRUMENT " .. tostring(pinfo:is_instrument()))

		local tl = Session:new_midi_track(
			ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
			ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
			true, pinfo, nil, nil, 1, "Synth",
			ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
		local track = nil
		for t in tl:iter() do track = t end
		if not track then fail("could not create the MIDI track") end
		local inst = track:the_instrument()
		if inst:isnil() then fail("the MIDI track has no instrument (plug-in failed to instantiate?)") end
		if not wait_until_track_feeds_master(track, 20) then
			fail("Ardour did not connect the MIDI track's outputs to the master bus")
		end
		print("RESULT TRACK_FEEDS_MASTER")
		local pi = inst:to_insert()
		print("RESULT INSTANCE_NAME " .. inst:name())
		if not pi:isnil() then
			local plug = pi:plugin(0)
			print("RESULT INSTANCE_LABEL " .. plug:label() .. " (maker: " .. plug:maker() .. ")")
		end
		print("RESULT BPM " .. Temporal.TempoMap.read():quarters_per_minute_at(Temporal.timepos_t(0)))
	end
	collectgarbage()
	collectgarbage()

	Session:save_state("", false, false, false)
	close_session()

	-- write the MIDI file into the session's interchange folder
	local notes = phrase()
	local smf, last_tick = smf_bytes(notes)
	local midi_name = "phrase.mid"
	local midi_path = sess_dir .. "/interchange/" .. SESS_NAME .. "/midifiles/" .. midi_name
	if not write_all(midi_path, smf) then fail("cannot write " .. midi_path) end
	print(string.format("RESULT NOTES %d (SMF %d bytes, last event at %.3f quarters)",
		#notes, #smf, last_tick / TPB))

	-- add one MIDI source + region to the state file Ardour just wrote
	local state_file = sess_dir .. "/" .. SESS_NAME .. ".ardour"
	local state = read_all(state_file)
	if not state then fail("cannot read " .. state_file) end
	local src_id, whole_id, reg_id = "9000001", "9000002", "9000003"
	local len_ticks = last_tick + TPB   -- one extra quarter after the last note-off
	local function region_xml(id, name, whole)
		return string.format('<Region name="%s" muted="0" opaque="1" locked="0" video-locked="0"'
			.. ' automatic="0" whole-file="%d" import="0" external="0" sync-marked="0"'
			.. ' left-of-split="0" right-of-split="0" hidden="0" position-locked="0"'
			.. ' valid-transients="0" start="b0" length="b%d@b0" sync-position="b0"'
			.. ' ancestral-start="b0" ancestral-length="b0@b0" stretch="1" shift="1"'
			.. ' layering-index="0" tags="" contents="0" id="%s" type="midi"'
			.. ' first-edit="nothing" source-0="%s" master-source-0="%s"/>',
			name, whole, len_ticks, id, src_id, src_id)
	end
	local src_xml = string.format('<Source name="%s" take-id="" type="midi" flags="" id="%s"'
		.. ' natural-position="b0" origin=""/>', midi_name, src_id)
	local n
	state, n = state:gsub("<Sources/>", function() return "<Sources>" .. src_xml .. "</Sources>" end, 1)
	if n ~= 1 then fail("unexpected session state: no empty <Sources/>") end
	state, n = state:gsub("<Regions/>", function() return "<Regions>" .. region_xml(whole_id, "phrase", 1) .. "</Regions>" end, 1)
	if n ~= 1 then fail("unexpected session state: no empty <Regions/>") end
	state, n = state:gsub('(<Playlist [^>]-type="midi"[^>]-)/>', function(head)
		return head .. ">" .. region_xml(reg_id, "phrase.1", 0) .. "</Playlist>"
	end, 1)
	if n ~= 1 then fail("unexpected session state: no empty MIDI playlist") end
	if not write_all(state_file, state) then fail("cannot write " .. state_file) end
	print("RESULT CREATE_OK")
end

-------------------------------------------------------------------------------
local FORMAT_XML = [[<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="ardour-render WAV" id="%s" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="SR_Session"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="%s"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
]]

local PRESET_XML = [[<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="%s" name="ardour-render WAV">
  <ExportFormat id="%s"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
]]

-- ARDOUR_RENDER_SAMPLE_FORMAT = float (default) | 24 | 16  (no dither in any case)
local function sample_format()
	local f = os.getenv("ARDOUR_RENDER_SAMPLE_FORMAT") or "float"
	local map = { float = "SF_Float", ["32f"] = "SF_Float", ["24"] = "SF_24", ["16"] = "SF_16" }
	if not map[f] then fail("ARDOUR_RENDER_SAMPLE_FORMAT must be float, 24 or 16") end
	print("RESULT SAMPLE_FORMAT " .. map[f])
	return map[f]
end

local function do_render(export_dir, seconds)
	-- export format + preset go to the (temporary) user config; Ardour reads
	-- them when the export profile manager is created by simple_export()
	local cfg = ARDOUR.user_config_directory(-1) .. "/export"
	os.execute("mkdir -p '" .. cfg .. "'")
	if not write_all(cfg .. "/ardour-render.format", string.format(FORMAT_XML, FORMAT_ID, sample_format()))
	   or not write_all(cfg .. "/ardour-render.preset", string.format(PRESET_XML, PRESET_ID, FORMAT_ID)) then
		fail("cannot write export preset to " .. cfg)
	end

	if not AudioEngine:set_backend("None (Dummy)", "", "") then
		fail("cannot select the 'None (Dummy)' backend")
	end
	if not load_session(sess_dir, SESS_NAME) then fail("load_session failed: " .. sess_dir) end
	print("RESULT ENGINE " .. AudioEngine:current_backend_name() .. " @ " .. Session:nominal_sample_rate() .. " Hz")

	local ok = false
	do
		local track = nil
		for r in Session:get_tracks():iter() do
			local t = r:to_track()
			if not t:isnil() and not t:to_midi_track():isnil() then track = t end
		end
		if not track then fail("no MIDI track in the loaded session") end
		local inst = track:the_instrument()
		if inst:isnil() then fail("instrument missing after reload") end
		-- A session whose track does not reach the master bus would render silence: refuse it.
		if not wait_until_track_feeds_master(track, 20) then
			fail("the MIDI track's outputs are not connected to the master bus in the saved session")
		end
		print("RESULT LOADED_INSTRUMENT " .. inst:name())

		local pl = track:playlist()
		if pl:n_regions() < 1 then fail("the MIDI region was not loaded") end
		for r in pl:region_list():iter() do
			print(string.format("RESULT REGION '%s' start %.3f s, length %.3f s",
				r:name(), r:position():samples() / SR, r:length():samples() / SR))
		end

		-- nothing else may feed the instrument: no live MIDI input
		local inp = track:input()
		for i = 0, inp:n_ports():n_total() - 1 do inp:nth(i):disconnect_all() end

		local ex = Session:simple_export()
		if not ex:set_preset(PRESET_ID) then fail("export preset not found in " .. cfg) end
		ex:set_name(EXPORT_NAME)
		ex:set_folder(export_dir)
		ex:set_range(0, math.floor(seconds * SR + 0.5))
		if not ex:check_outputs() then fail("master bus has no outputs to export") end
		ok = ex:run_export()
	end
	collectgarbage()
	collectgarbage()
	close_session()
	if not ok then fail("export failed") end
	print("RESULT EXPORT_OK " .. export_dir .. "/" .. EXPORT_NAME .. ".wav")
end

-------------------------------------------------------------------------------
if mode == "create" and sess_dir and arg[3] then
	do_create(arg[3])
elseif mode == "render" and sess_dir and arg[3] then
	do_render(arg[3], tonumber(arg[4] or "5") or 5)
else
	print("usage: ardour7-lua ardour-render.lua create SESSION_DIR PLUGIN_PATH")
	print("       ardour7-lua ardour-render.lua render SESSION_DIR EXPORT_DIR SECONDS")
	error("bad arguments", 0)
end
